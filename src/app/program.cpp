#include "app/program.h"

namespace sx {

Program::Program(platform::Platform& platformRef, Options opts)
    : platform(platformRef), options(std::move(opts)) {}

Program::~Program() = default;

}  // namespace sx
