// Recording and replaying input: a wrapper that notes every event its source
// posts, with the frame number and the frame's time, and a source that posts the
// noted events again in the same frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input_event.h"
#include "engine/input/input_source.h"
#include "engine/input/stick_finger.h"

// What one frame's input poll saw.
struct RecordedFrame {
    uint64_t frame = 0;  // polls so far, this one included: the run's frame number (from 1)
    float time = 0;      // the frame's unscaled seconds, as the clock took them
    Vec2 window;         // the window's size when the frame's input was read, pixels; 0: none
    std::vector<InputEvent> events;
};

class RecordingInput final : public InputSource {
public:
    // `onFrame` gets each polled frame once its source has posted and the frame's events are
    // settled. Frames are
    // counted by polls, so a run that starts its engine anew goes on counting.
    RecordingInput(std::unique_ptr<InputSource> inner,
                   std::function<void(const RecordedFrame&)> onFrame);

    void Poll(InputState& state) override;
    // Hands the frame on, without the events the overlay took.
    void Settled(const InputState& state) override;
    InputSource* Wrapped() override { return _inner.get(); }

    // The window size each frame records (the app knows the window); none: 0 x 0.
    std::function<Vec2()> windowSize;

private:
    std::unique_ptr<InputSource> _inner;
    std::function<void(const RecordedFrame&)> _onFrame;
    RecordedFrame _frame;
    uint64_t _polls = 0;
};

class ReplayInput final : public InputSource {
public:
    // Frames in order, numbered from 1 without gaps.
    explicit ReplayInput(std::vector<RecordedFrame> frames);

    // The recorded time of frame `frame`; 0 past the end.
    float TimeOf(uint64_t frame) const;
    uint64_t FrameCount() const { return _frames.size(); }
    // Set on the first poll whose frame time differs from the recording.
    const std::string& Mismatch() const { return _mismatch; }
    // Frames polled so far: the number of the frame being run (from 1). A run
    // that starts its engine anew (the attract mode does) goes on counting.
    uint64_t Polled() const { return _polls; }

    // Gives the window size of the next recorded frame to `setWindowSize` and
    // posts the frame's events. The stick records of older files are held by a finger on
    // the on-screen stick.
    void Poll(InputState& state) override;

    std::function<void(Vec2)> setWindowSize;
    // A window's own source, polled only so that closing the window stops the
    // replay (everything else it reports is dropped).
    std::unique_ptr<InputSource> window;
    bool WindowClosed() const { return _windowClosed; }

private:
    std::vector<RecordedFrame> _frames;
    bool _windowClosed = false;
    std::string _mismatch;
    uint64_t _polls = 0;
    StickFinger _stick;  // older recordings' stick records
    std::vector<std::optional<Vec2>> _stickLater;  // their changes held for the next frame
    bool _warned = false;  // that the older records may not replay exactly, said once

    void Warn(uint64_t frame, const std::string& what);
};
