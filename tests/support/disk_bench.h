#pragma once
// The disk layer, and the engine's session over it, on a given host without a program: no
// window and no skin.
#include "engine/owned_session.h"

namespace sx::testing {

using DiskBench = engine::OwnedSession;

}  // namespace sx::testing
