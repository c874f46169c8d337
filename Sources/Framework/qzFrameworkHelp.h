#pragma once
// The base of the framework object's helpers: each knows its framework.

class TqzFramework;

class TqzFrameworkHelp
{
public:
    explicit TqzFrameworkHelp(TqzFramework *framework) : m_framework(framework) {}
    virtual ~TqzFrameworkHelp() = default;
    TqzFramework *Framework() const { return m_framework; }

private:
    TqzFramework *m_framework;
};
