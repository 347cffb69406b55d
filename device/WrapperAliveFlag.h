#pragma once

#include <atomic>
#include <memory>

// Tells a call posted to the message thread whether the wrapper it refers to
// still exists. A wrapper holds one as a member; posted calls copy the token
// and test it before touching the wrapper. The token is cleared when the
// member is destroyed, which, like the posted calls, happens on the message
// thread.
class WrapperAliveFlag
{
public:
    using Token = std::shared_ptr<const std::atomic<bool>>;

    WrapperAliveFlag() = default;
    ~WrapperAliveFlag() { flag->store (false); }

    Token getToken() const { return flag; }

    static bool isAlive (const Token& token) { return token != nullptr && token->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>> (true);

    WrapperAliveFlag (const WrapperAliveFlag&) = delete;
    WrapperAliveFlag& operator= (const WrapperAliveFlag&) = delete;
};
