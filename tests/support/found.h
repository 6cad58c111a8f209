// Records that a test looks up by name. A missing one fails the test that asked, which GoogleTest
// reports as a thrown exception before going on with the next test, instead of a null pointer that
// a dereference turns into the end of the whole program of tests.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace scrivan::test {

struct NotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T>
T* found(T* record, std::string_view what) {
    if (!record)
        throw NotFound("not found: " + std::string(what));
    return record;
}

}  // namespace scrivan::test
