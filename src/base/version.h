#pragma once

// The program's version, shown in window titles. The schema version counts apart.
namespace version {
inline constexpr const char* VERSION = "1.0.3";
}
