#pragma once

#include "driver/child_process.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

namespace quarnel::bench {

// The probes, and the application itself (which reports no frames). `text` is
// the empty window with a line in each font of the screen started.
enum class Program { client, empty, orlix, text };
enum class Screen { signin, privacy };

// One running program: the client with its own simulator, or the empty window.
struct Run {
    Program program = Program::empty;
    std::unique_ptr<ChildProcess> sim;  // none for the empty window, with or without text
    std::unique_ptr<ChildProcess> probe;
    double firstFrameMs = -1;  // process start to the first frame of the screen

    // Ends the probe, then its simulator.
    void finish();
};

// Starts probes offscreen with a fresh settings folder, each client against a
// fresh simulator (signed in for the privacy screen).
class Launcher {
public:
    Launcher();
    bool valid() const { return dir_.isValid(); }

    // Started and waited for until the screen's first frame; the application
    // itself until it has asked the simulator everything it asks at start.
    Run start(Program program, Screen screen);

private:
    std::unique_ptr<ChildProcess> startSim(Screen screen, const QString& rpcPath);

    QTemporaryDir dir_;
    QProcessEnvironment environment_;
    int runs_ = 0;
};

}  // namespace quarnel::bench
