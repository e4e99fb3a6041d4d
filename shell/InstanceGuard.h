#pragma once

#include <QString>
#include <memory>

class QLockFile;

// Tells whether another instance of the program on this workstation already has a main window
// with the same caption (the same practice open). The first instance holds a lock named after the
// caption for as long as it keeps the practice open; the operating system frees it when the
// process ends in any way.
class InstanceGuard
{
public:
    // `folder`: where the workstation keeps the locks (a temporary folder).
    InstanceGuard(const QString& folder, const QString& caption);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // False: another instance holds the caption.
    bool first() const { return m_first; }

    // Whether some instance (this one included) holds the caption now.
    static bool captionInUse(const QString& folder, const QString& caption);

private:
    static QString lockPath(const QString& folder, const QString& caption);
    std::unique_ptr<QLockFile> m_lock;
    bool m_first = false;
};
