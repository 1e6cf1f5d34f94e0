#pragma once
// The program's platform services on Linux.
#include <memory>

#include "app/platform_services.h"

namespace kelvo {

std::unique_ptr<PlatformServices> MakeLinuxPlatformServices(int argc, const char* const* argv);

}  // namespace kelvo
