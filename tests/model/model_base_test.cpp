/*
 * Checks, through a bare subclass, that the two state flags start false and follow their setters,
 * and that the inherited CopyFrom reports success yet carries over neither fields nor validity.
 */
#include "model/model_base.h"

#include <gtest/gtest.h>

namespace {

class Record : public ModelBase {
public:
    int field = 7;
};

TEST(ModelBase, NewRecordIsNeitherValidNorUpdated) {
    Record r;
    EXPECT_FALSE(r.IsValid());
    EXPECT_FALSE(r.IsUpdated());
    r.SetValid(true);
    r.SetUpdated(true);
    EXPECT_TRUE(r.IsValid());
    EXPECT_TRUE(r.IsUpdated());
}

TEST(ModelBase, BaseCopyLeavesTargetUnchanged) {
    Record target, source;
    source.field = 9;
    source.SetValid(true);
    EXPECT_TRUE(target.CopyFrom(&source));
    EXPECT_EQ(target.field, 7);
    EXPECT_FALSE(target.IsValid());
}

}  // namespace
