#pragma once

namespace app {

// The program's version, shown by the login screen ("V1.0版") and the About box ("1.0.0").
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionRevision = 0;

} // namespace app
