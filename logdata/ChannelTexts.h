#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "device/LogRecord.h"
#include "logdata/Channels.h"
#include "logdata/LazyText.h"

namespace dornick {

// The texts of the channels, indexed like std::array<std::string, kChannelCount>.
// A decode leaves each one as its number; it is written on first access, so a
// sample that is decoded but never shown costs no formatting. Access may write
// the cache: one sample must not be read from two threads at once.
class ChannelTexts {
public:
    using value_type = std::string;
    using iterator = std::string*;
    using const_iterator = const std::string*;

    std::string& operator[](std::size_t ch) {
        settle(ch);
        return text_[ch];
    }
    const std::string& operator[](std::size_t ch) const {
        settle(ch);
        return text_[ch];
    }
    // Iteration writes every pending text first.
    iterator begin() {
        settleAll();
        return text_.data();
    }
    iterator end() { return text_.data() + text_.size(); }
    const_iterator begin() const {
        settleAll();
        return text_.data();
    }
    const_iterator end() const { return text_.data() + text_.size(); }
    static constexpr std::size_t size() { return kChannelCount; }

    // Writing a text replaces a pending one, without writing the pending one first.
    template <class... Args>
    void assign(std::size_t ch, Args&&... args) {
        text_[ch].assign(std::forward<Args>(args)...);
        deferred_[ch].form = TextForm::kReady;
    }
    void defer(std::size_t ch, DeferredText deferred) { deferred_[ch] = deferred; }
    bool pending(std::size_t ch) const { return deferred_[ch].form != TextForm::kReady; }

    friend bool operator==(const ChannelTexts& a, const ChannelTexts& b);

private:
    void settle(std::size_t ch) const {
        if (deferred_[ch].form != TextForm::kReady) {
            deferred_[ch].writeTo(text_[ch]);
            deferred_[ch].form = TextForm::kReady;
        }
    }
    void settleAll() const {
        for (std::size_t ch = 0; ch < text_.size(); ++ch) settle(ch);
    }

    mutable std::array<std::string, kChannelCount> text_;
    mutable std::array<DeferredText, kChannelCount> deferred_;
};

}  // namespace dornick
