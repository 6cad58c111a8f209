// The data sheets a user manages: the start-up list of the settings, and the listing of the source
// directory's data sheets with where each is loaded.
#pragma once

#include <string>
#include <vector>

namespace scrivan {

// The names of the start-up list (settings section "Data Sheets", "datasheet%d" from 0 to the
// first empty one), in order.
std::vector<std::string> startupDataSheets();
// Stores the list as "datasheet0" on, ended by an empty value; the values of a longer list before
// it go. False after the store's message.
bool writeStartupDataSheets(const std::vector<std::string>& names);

// One data sheet as the Load Data Sheet dialog lists it: a "*.mds" or "*.cds" file of the source
// directory, a data sheet loaded from elsewhere, or a name of the start-up list.
struct DataSheetListing {
    std::string fileName;
    std::string path;        // where it loads from: where it was loaded from, else the source directory
    std::string gameSystem;  // the game system it is loaded into, else the one its header names
    std::string description;
    bool loaded = false;
    int startup = -1;  // its place in the start-up list, or -1
    bool exists = true;
};
// Every data sheet of the source directory, then those loaded from elsewhere, then the start-up
// names whose file is missing; each by file name without case.
std::vector<DataSheetListing> listDataSheets();

}  // namespace scrivan
