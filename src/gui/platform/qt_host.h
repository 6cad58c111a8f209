// The Qt implementation of the core's host interface.
#pragma once

#include <QPointer>
#include <QWidget>

#include "foundation/host.h"

namespace scrivan {

class QtHost final : public Host {
public:
    int runMessageDialog(const MessageRequest& request) override;
    void systemMessageBox(const std::string& caption, const std::string& text, int style) override;
    bool openWithDesktop(const std::string& pathOrUrl) override;
    void setWaitCursor(bool on) override;

    // The window that owns messages when no other window is active.
    void setFrameWindow(QWidget* frame) { frame_ = frame; }

private:
    QWidget* ownerWindow() const;
    QPointer<QWidget> frame_;
    int waitCount_ = 0;
};

}  // namespace scrivan
