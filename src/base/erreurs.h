#pragma once

#include <stdexcept>
#include <string>

// A broken business rule; what() is the French sentence shown to the user.
class ErreurMetier : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
