#pragma once
// Which times the train graph window shows: the two hours around the
// present, following it (as the control was designed), or a span the
// trainee scrolled or zoomed to. Plain arithmetic on time stamps.

#include <cstdint>
#include <utility>

namespace orv {

class TrainGraphView {
public:
    static constexpr std::int32_t kDesignedSpan = 7200;  // two hours
    static constexpr std::int32_t kShortestSpan = 1800;  // half an hour
    static constexpr std::int32_t kLongestSpan = 2 * 86400;

    // The times [lo, hi] the trainee may look at.
    void setLimits(std::int32_t lo, std::int32_t hi);
    std::int32_t lo() const { return lo_; }
    std::int32_t hi() const { return hi_; }

    // True while the view moves with the present.
    bool followsNow() const { return follows_; }
    // The control as designed: the two hours around the present.
    bool designed() const { return follows_ && span_ == kDesignedSpan; }
    std::int32_t span() const { return span_; }
    // The times shown at the present `now`.
    std::pair<std::int32_t, std::int32_t> shown(std::int32_t now) const;

    // Moves the shown times by `seconds` (earlier when negative); the view
    // no longer follows the present.
    void scroll(std::int32_t now, std::int64_t seconds);
    // Puts the first time shown at `from`; the view no longer follows.
    void scrollTo(std::int32_t now, std::int64_t from);
    // Zooms by `factor` (> 1: more time shown) keeping the time `around`
    // where it is on the plot. Following the present, it keeps following.
    void zoom(std::int32_t now, double factor, std::int64_t around);
    // Shows the whole [from, to].
    void fit(std::int64_t from, std::int64_t to);
    // The two hours around the present again.
    void backToNow();

private:
    void clampFrom();
    std::int32_t lo_ = 0, hi_ = 0;
    bool follows_ = true;
    std::int32_t span_ = kDesignedSpan;
    std::int64_t from_ = 0;
};

}  // namespace orv
