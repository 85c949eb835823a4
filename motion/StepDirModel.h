// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The driver board's model lives with the motor's other models; the tests and benchmarks of the
// motion still name it here.
#include "motormodel/StepDirModel.h"

namespace motion {
using motormodel::StepDirModel;
} // namespace motion
