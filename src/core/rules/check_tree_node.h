// The nodes a check tree shows (rules as check boxes, categories as folders) and the one thing the
// core asks of the tree that shows them: to show a node's new check state.
#pragma once

#include <string>

namespace scrivan {

class CheckTreeNode {
public:
    virtual ~CheckTreeNode() = default;
    virtual bool isChecked() const = 0;
    // Sets the check state and gives the state it now has.
    virtual bool setChecked(bool state) = 0;
    virtual std::string getText() const = 0;
    virtual bool isFolder() const { return false; }

    // The node's item in the tree that shows it; null while it is not shown.
    void* treeItem = nullptr;
};

// A folder: never checked, shows its name.
class CheckTreeFolder final : public CheckTreeNode {
public:
    explicit CheckTreeFolder(std::string name) : name_(std::move(name)) {}
    bool isChecked() const override { return false; }
    bool setChecked(bool) override { return false; }
    std::string getText() const override { return name_; }
    bool isFolder() const override { return true; }

private:
    std::string name_;
};

// Implemented by the tree control of the interface.
class CheckTree {
public:
    virtual ~CheckTree() = default;
    virtual void showChecked(CheckTreeNode* node, bool state) = 0;
};

}  // namespace scrivan
