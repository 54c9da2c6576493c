#pragma once
#include "model/model_base.h"

// A record of the configuration with no fields of its own.
class ViewConfig : public ModelBase {
public:
    ~ViewConfig() override = default;
};
