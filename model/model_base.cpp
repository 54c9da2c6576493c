#include "model/model_base.h"
