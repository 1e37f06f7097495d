// Tests that drive the built source as an application would: each starts
// with no saved settings, the simulated scanner on the bus and the source
// freshly loaded and opened, and leaves no settings behind.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include "tests/support/msgbox_capture.h"
#include "tests/support/simulator.h"
#include "tests/support/source_session.h"

class OpenSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetSavedSettings();
        ASSERT_TRUE(sim.Load());
        OpenAfresh();
    }
    void TearDown() override
    {
        session.reset();
        sim.Unload();
        ForgetSavedSettings();
    }
    // The library unloaded, loaded anew and the source opened.
    void OpenAfresh()
    {
        session.reset();
        session.reset(new SourceSession);
        ASSERT_TRUE(session->loaded());
        ASSERT_EQ(session->open(), TWRC_SUCCESS);
    }

    SimulatorLibrary sim;
    MessageBoxCapture boxes;
    std::unique_ptr<SourceSession> session;
};
