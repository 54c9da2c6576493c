#pragma once
#include <vector>

#include "model/buy_record.h"
#include "model/model_base.h"

// The purchase records, in the order of the service's answer, and whether their package
// names have been filled in.
class BuyRecordList : public ModelBase {
public:
    BuyRecordList() = default;
    BuyRecordList(const BuyRecordList&) = default;
    BuyRecordList& operator=(const BuyRecordList&) = default;

    // Takes the source's records; the names are then to be resolved again.
    bool CopyFrom(const ModelBase* source) override;

    void SetRecords(const std::vector<BuyRecord>& list) { records = list; }
    std::vector<BuyRecord> GetRecords() const { return records; }
    std::vector<BuyRecord>& GetRecordsRef() { return records; }
    const std::vector<BuyRecord>& GetRecordsRef() const { return records; }
    void SetNamesResolved(bool value) { namesResolved = value; }
    bool AreNamesResolved() const { return namesResolved; }

private:
    bool namesResolved = false;
    std::vector<BuyRecord> records;
};
