/*
 * Keeps the span of times the train graph shows, either centred on the present or starting at a
 * stored first time, and holds that start inside the limits given by setLimits. shown() derives
 * the pair from whichever mode holds. scroll, scrollTo and fit leave the following mode, while
 * zoom keeps it and changes only the span. Every change to from_ made outside the following mode
 * passes through clampFrom.
 */
#include "graph/TrainGraphView.h"

#include <algorithm>
#include <cmath>

namespace orv {

void TrainGraphView::setLimits(std::int32_t lo, std::int32_t hi) {
    lo_ = lo;
    hi_ = std::max(hi, lo);
    if (!follows_) clampFrom();
}

std::pair<std::int32_t, std::int32_t> TrainGraphView::shown(std::int32_t now) const {
    if (follows_) {
        // Computed in 64 bits before narrowing: with now 10000 and span 7200 the view shows 6400
        // to 13600.
        const std::int64_t from = std::int64_t(now) - span_ / 2;
        return {static_cast<std::int32_t>(from), static_cast<std::int32_t>(from + span_)};
    }
    return {static_cast<std::int32_t>(from_), static_cast<std::int32_t>(from_ + span_)};
}

void TrainGraphView::clampFrom() {
    // Never past the limits, when the span fits inside them.
    if (std::int64_t(hi_) - lo_ >= span_) from_ = std::clamp<std::int64_t>(from_, lo_, std::int64_t(hi_) - span_);
    else from_ = lo_;
}

void TrainGraphView::scroll(std::int32_t now, std::int64_t seconds) {
    scrollTo(now, std::int64_t(shown(now).first) + seconds);
}

void TrainGraphView::scrollTo(std::int32_t, std::int64_t from) {
    follows_ = false;
    from_ = from;
    clampFrom();
}

void TrainGraphView::zoom(std::int32_t now, double factor, std::int64_t around) {
    if (!(factor > 0)) return;
    const auto [from, to] = shown(now);
    const std::int32_t limit =
        std::max<std::int32_t>(kShortestSpan, std::min<std::int64_t>(kLongestSpan, std::int64_t(hi_) - lo_));
    // The upper bound is never below kShortestSpan, so the clamp has a valid range; span 7200
    // times 1.25 gives 9000.
    const auto span = static_cast<std::int32_t>(std::clamp<double>(std::round(span_ * factor), kShortestSpan, limit));
    if (follows_) {
        span_ = span;
        return;
    }
    // The time under the pointer stays under it.
    const double at = std::clamp<double>(double(around - from) / std::max(1, to - from), 0.0, 1.0);
    from_ = around - static_cast<std::int64_t>(std::llround(at * span));
    span_ = span;
    clampFrom();
}

void TrainGraphView::fit(std::int64_t from, std::int64_t to) {
    follows_ = false;
    span_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(to - from, kShortestSpan, kLongestSpan));
    from_ = from;
    clampFrom();
}

void TrainGraphView::backToNow() {
    follows_ = true;
    span_ = kDesignedSpan;
}

}  // namespace orv
