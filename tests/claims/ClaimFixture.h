#pragma once

#include "FixedSession.h"
#include "PostingFixture.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"

#include <QTemporaryDir>
#include <memory>

// A small practice with the claim tables (claims, estimates, carriers, receivers, the claims-manager
// queue) beside the posting ones, and a session over it with scripted message boxes and settings
// of its own.
class ClaimTest : public PostingTest
{
protected:
    void SetUp() override;

    QTemporaryDir settingsDir;
    std::unique_ptr<Settings> settings;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<FixedSession> session;
};
