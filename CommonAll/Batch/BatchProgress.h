#pragma once

#include <QString>
#include <cstdint>

// What a batch run tells whoever watches it: the progress window of the desktop program, the
// console of tollmarkctl, or nobody.
class BatchProgress
{
public:
    virtual ~BatchProgress() = default;

    // A stage begins: its caption and how many units it has (0: not known in advance).
    virtual void start(const QString& caption, std::int64_t total) = 0;
    // `n` more units are done. false: the user asked to stop; the run ends before the next unit.
    virtual bool advance(std::int64_t n = 1) = 0;
    // A line for the user: a unit that failed, the result of a stage.
    virtual void note(const QString& text) = 0;
};

// Nobody watching: the run never stops on its own account and notes go nowhere.
class SilentProgress final : public BatchProgress
{
public:
    void start(const QString&, std::int64_t) override {}
    bool advance(std::int64_t) override { return true; }
    void note(const QString&) override {}
};
