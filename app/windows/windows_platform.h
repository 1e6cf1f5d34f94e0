#pragma once
// The program's platform services on Windows.
#include <memory>

#include "app/platform_services.h"

namespace kelvo {

std::unique_ptr<PlatformServices> MakeWindowsPlatformServices();

}  // namespace kelvo
