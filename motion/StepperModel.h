// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The coils' model lives with the motor's other models; the tests and benchmarks of the motion
// still name it here.
#include "motormodel/StepperModel.h"

namespace motion {
using motormodel::StepperModel;
} // namespace motion
