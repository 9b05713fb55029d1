// Runs a procedure's statements as steps under an error handler: when a step throws
// ErrorVB the handler answers; 4 runs the failing step again, 5 goes on with the next
// step, anything else leaves (every later step is skipped).
#pragma once

#include "platform/runtime/errorvb.h"

#include <functional>
#include <optional>

namespace rt {

constexpr int AnswerRetry = 4;
constexpr int AnswerIgnore = 5;

using ErrorHandler = std::function<int(const ErrorVB &)>;

class StepRunner
{
public:
    explicit StepRunner(ErrorHandler handler)
        : m_handler(std::move(handler))
    {
    }

    // A runner that answers 5 to every error: "ignore errors statement by statement".
    static StepRunner ignoring()
    {
        return StepRunner([](const ErrorVB &) { return AnswerIgnore; });
    }

    // Runs one step unless the procedure was left. Returns *this for chaining.
    template<class F> StepRunner &operator()(F &&step)
    {
        while (!m_left) {
            try {
                step();
                return *this;
            } catch (const ErrorVB &e) {
                m_lastError = e;
                m_lastAnswer = m_handler(e);
                if (m_lastAnswer == AnswerRetry)
                    continue;
                if (m_lastAnswer != AnswerIgnore)
                    m_left = true;
                return *this;
            }
        }
        return *this;
    }

    template<class F> StepRunner &step(F &&f) { return (*this)(std::forward<F>(f)); }

    // True once an answer other than 4 or 5 ended the procedure.
    bool left() const { return m_left; }
    // The last error met (kept after an Ignore), and the answer given to it.
    const std::optional<ErrorVB> &lastError() const { return m_lastError; }
    int lastAnswer() const { return m_lastAnswer; }
    void clearError()
    {
        m_lastError.reset();
        m_lastAnswer = 0;
    }

private:
    ErrorHandler m_handler;
    bool m_left = false;
    std::optional<ErrorVB> m_lastError;
    int m_lastAnswer = 0;
};

// Runs f, swallowing an ErrorVB. Returns false when one was thrown.
template<class F> bool ignoreErrors(F &&f)
{
    try {
        f();
        return true;
    } catch (const ErrorVB &) {
        return false;
    }
}

} // namespace rt
