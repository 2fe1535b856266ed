#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tellwave {

/// A value, or the message that says in the user's words why there is none.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) // NOLINT(google-explicit-constructor): a value is a success
        : m_state(std::in_place_index<0>, std::move(value))
    {}

    [[nodiscard]] static Result failure(std::string message)
    {
        return Result(std::in_place_index<1>, std::move(message));
    }

    [[nodiscard]] bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    [[nodiscard]] const T& value() const& { return std::get<0>(m_state); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(m_state)); }
    [[nodiscard]] const std::string& error() const { return std::get<1>(m_state); }

private:
    template <std::size_t Index>
    Result(std::in_place_index_t<Index> index, std::string message)
        : m_state(index, std::move(message))
    {}

    std::variant<T, std::string> m_state;
};

} // namespace tellwave
