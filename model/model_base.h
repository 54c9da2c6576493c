#pragma once

// Base of the records: whether a record holds usable data, and whether the data store
// has taken data from the service into it.
class ModelBase {
public:
    ModelBase() = default;
    virtual ~ModelBase() = default;

    virtual void SetValid(bool value) { valid = value; }
    virtual void SetUpdated(bool value) { updated = value; }
    // Records with fields override this; the base copies nothing.
    virtual bool CopyFrom(const ModelBase* /*source*/) { return true; }

    bool IsValid() const { return valid; }
    bool IsUpdated() const { return updated; }

protected:
    bool valid = false;
    bool updated = false;
};
