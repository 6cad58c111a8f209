// Open File on an option's value: only character sheets and templates, opened as sheet windows.
#pragma once

namespace scrivan {

void installOptionFileOpener();

}  // namespace scrivan
