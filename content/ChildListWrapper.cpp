#include "content/ChildListWrapper.h"

#include <algorithm>

// A reordering under way, and the wrappers that put their announcement off
// until it ends. Reorderings may nest (a plain listener may sort another
// list while it hears a move), so they form a stack.
struct ChildListWrapper::Reordering
{
    juce::ValueTree list;
    std::vector<ChildListWrapper*> waiting;

    static std::vector<Reordering*>& active()
    {
        static std::vector<Reordering*> stack;
        return stack;
    }

    static Reordering* of (const juce::ValueTree& tree)
    {
        for (auto* r : active())
            if (r->list == tree)
                return r;
        return nullptr;
    }

    static void forget (ChildListWrapper* wrapper)
    {
        for (auto* r : active())
            r->waiting.erase (std::remove (r->waiting.begin(), r->waiting.end(), wrapper), r->waiting.end());
    }
};

ChildListWrapper::ChildListWrapper (const juce::Identifier& type)
    : ValueTreeWrapper (type)
{
}

ChildListWrapper::~ChildListWrapper()
{
    Reordering::forget (this);
}

void ChildListWrapper::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == valueTree && onChildAdded)
        onChildAdded (child);
}

void ChildListWrapper::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == valueTree && onChildRemoved)
        onChildRemoved (child);
}

void ChildListWrapper::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (parent != valueTree)
        return;

    if (onChildrenReordered)
    {
        if (auto* reordering = Reordering::of (parent))
        {
            if (std::find (reordering->waiting.begin(), reordering->waiting.end(), this) == reordering->waiting.end())
                reordering->waiting.push_back (this);
            return;
        }
    }

    if (onChildOrderChanged)
        onChildOrderChanged (oldIndex, newIndex);
}

void ChildListWrapper::forEachChild (const std::function<bool (juce::ValueTree)>& visit) const
{
    // The count is taken once, so a visitor that adds children does not
    // make the walk run on.
    const int count = valueTree.getNumChildren();

    for (int i = 0; i < count; ++i)
        if (! visit (valueTree.getChild (i)))
            return;
}

void ChildListWrapper::reorderChildren (juce::ValueTree list, const std::vector<int>& previousIndexOf)
{
    const int n = (int) previousIndexOf.size();

    if (! list.isValid() || n != list.getNumChildren())
    {
        jassertfalse;
        return;
    }

    // targetOf[i]: where the child now at i belongs.
    std::vector<int> targetOf ((size_t) n, -1);
    for (int j = 0; j < n; ++j)
    {
        const int i = previousIndexOf[(size_t) j];
        if (i < 0 || i >= n || targetOf[(size_t) i] != -1)
        {
            jassertfalse;
            return;
        }
        targetOf[(size_t) i] = j;
    }

    // The longest run of children already in order (longest increasing
    // subsequence of their targets) stays put; every other child moves once.
    std::vector<int> tailTarget, tailAt, before ((size_t) n, -1);
    for (int i = 0; i < n; ++i)
    {
        const int t = targetOf[(size_t) i];
        const auto pos = (size_t) (std::lower_bound (tailTarget.begin(), tailTarget.end(), t) - tailTarget.begin());
        before[(size_t) i] = pos > 0 ? tailAt[pos - 1] : -1;
        if (pos == tailTarget.size())
        {
            tailTarget.push_back (t);
            tailAt.push_back (i);
        }
        else
        {
            tailTarget[pos] = t;
            tailAt[pos] = i;
        }
    }

    std::vector<bool> staysAtTarget ((size_t) n, false);
    for (int i = tailAt.empty() ? -1 : tailAt.back(); i >= 0; i = before[(size_t) i])
        staysAtTarget[(size_t) targetOf[(size_t) i]] = true;

    if ((int) tailTarget.size() == n)
        return;

    Reordering reordering { list, {} };
    Reordering::active().push_back (&reordering);

    // `order` follows the children's current order by their targets. Taking
    // the movers by increasing target and putting each right after the
    // child of the target before it leaves every prefix of targets in order.
    std::vector<int> order (targetOf);
    for (int t = 0; t < n; ++t)
    {
        if (staysAtTarget[(size_t) t])
            continue;

        const int from = (int) (std::find (order.begin(), order.end(), t) - order.begin());
        order.erase (order.begin() + from);
        int to = 0;
        if (t > 0)
            to = (int) (std::find (order.begin(), order.end(), t - 1) - order.begin()) + 1;
        order.insert (order.begin() + to, t);

        if (from != to)
            list.moveChild (from, to, nullptr);
    }

    // Later moves are heard as they come; the record stays on the stack
    // while the announcements run, so a wrapper deleted by one of them is
    // taken off the waiting list.
    reordering.list = {};

    const auto toTell = reordering.waiting;
    for (auto* wrapper : toTell)
    {
        const auto& still = reordering.waiting;
        if (std::find (still.begin(), still.end(), wrapper) != still.end() && wrapper->onChildrenReordered)
            wrapper->onChildrenReordered (previousIndexOf);
    }

    Reordering::active().erase (std::find (Reordering::active().begin(), Reordering::active().end(), &reordering));
}
