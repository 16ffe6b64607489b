// The GTK backend's endpoints live with every backend's, in the bridge's
// platform-free home.
#pragma once
#include "shell/bridge/endpoints.hpp"
