#pragma once
// A state table: an array indexed by an object's number, with explicit
// lower and upper bounds (index 0 exists and is not used). Reading or
// writing outside the bounds throws VbError(SubscriptOutOfRange), the
// run-time error the interlocking's procedures were written against.

#include <QString>
#include <memory>

#include "util/Vb.h"

namespace orv {

template <class T>
class Table {
public:
    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    Table(Table&&) noexcept = default;
    Table& operator=(Table&&) noexcept = default;

    // Discards the contents: every element becomes `init`.
    void redimFrom(int lower, int upper, const T& init = T()) {
        lower_ = lower;
        upper_ = upper < lower ? lower - 1 : upper;
        data_ = std::make_unique<T[]>(static_cast<size_t>(size()));
        for (int i = 0; i < size(); ++i) data_[static_cast<size_t>(i)] = init;
    }
    void redim(int upper, const T& init = T()) { redimFrom(0, upper, init); }

    // Keeps the elements that remain within the new bounds; new ones are `init`.
    void redimPreserve(int upper, const T& init = T()) {
        auto fresh = std::make_unique<T[]>(static_cast<size_t>(std::max(0, upper - lower_ + 1)));
        const int n = std::max(0, upper - lower_ + 1);
        for (int i = 0; i < n; ++i)
            fresh[static_cast<size_t>(i)] = (lower_ + i <= upper_) ? std::move(data_[static_cast<size_t>(i)]) : init;
        data_ = std::move(fresh);
        upper_ = upper;
    }

    void fill(const T& v) {
        for (int i = 0; i < size(); ++i) data_[static_cast<size_t>(i)] = v;
    }

    int lbound() const { return lower_; }
    int ubound() const { return upper_; }
    int size() const { return upper_ - lower_ + 1; }
    bool contains(int i) const { return i >= lower_ && i <= upper_; }

    T& operator[](int i) {
        check(i);
        return data_[static_cast<size_t>(i - lower_)];
    }
    const T& operator[](int i) const {
        check(i);
        return data_[static_cast<size_t>(i - lower_)];
    }

private:
    void check(int i) const {
        if (i < lower_ || i > upper_)
            throw VbError(VbError::SubscriptOutOfRange,
                          QStringLiteral("Indice %1 fuori dai limiti %2..%3").arg(i).arg(lower_).arg(upper_));
    }
    std::unique_ptr<T[]> data_;
    int lower_ = 0;
    int upper_ = -1;
};

}  // namespace orv
