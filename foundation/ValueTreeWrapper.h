#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <type_traits>

// Base of every model class. A wrapper stands for one tree of a fixed type,
// which it finds or creates but never owns: several wrappers, often of
// different classes, share one tree. Subclasses dispatch property changes to
// their own callbacks in valueTreePropertyChanged.
class ValueTreeWrapper : private juce::ValueTree::Listener
{
public:
    ~ValueTreeWrapper() override;

    // Wraps `tree` when it has the tree type, else its first child of that
    // type; otherwise, with `create`, makes a new tree filled by
    // initValueTree() and appends it to `tree` when that is valid.
    void init (juce::ValueTree tree, bool create);

    // init (tree, false): never creates a tree.
    void wrap (juce::ValueTree tree);

    // Writes one property of the wrapped tree. With notifySelf false this
    // wrapper is left out of the change message JUCE sends. While
    // onlyNotifyOnChange is cleared an unchanged value is announced to every
    // listener, this one included.
    template <typename T>
    void setValue (T value, const juce::Identifier& id, bool notifySelf)
    {
        writeValue<T> (valueTree, value, id, notifySelf);
    }

    // Same write and rules, applied to another tree (usually a child of the
    // wrapped one), with this wrapper as the listener notifySelf leaves out.
    template <typename T>
    void setOtherValue (T value, juce::ValueTree other, const juce::Identifier& id, bool notifySelf)
    {
        writeValue<T> (other, value, id, notifySelf);
    }

    // Flips a trigger property: listeners react to the flip, not the value.
    void toggleValue (const juce::Identifier& id, bool notifySelf);

    // Registers this wrapper as a listener of its wrapped tree. The
    // registration follows the wrapped tree when init/wrap replaces it.
    void startListening();

    juce::ValueTree getValueTree() const noexcept { return valueTree; }
    const juce::Identifier& getTreeType() const noexcept { return treeType; }
    bool isWrapping() const noexcept { return valueTree.isValid(); }

    bool getOnlyNotifyOnChange() const noexcept { return onlyNotifyOnChange; }
    void setOnlyNotifyOnChange (bool shouldOnlyNotifyOnChange) noexcept { onlyNotifyOnChange = shouldOnlyNotifyOnChange; }

    // Sets onlyNotifyOnChange for a scope and restores the earlier value on
    // the way out, exceptions included.
    class ScopedOnlyNotifyOnChange
    {
    public:
        ScopedOnlyNotifyOnChange (ValueTreeWrapper& w, bool value) noexcept
            : wrapper (w), previous (w.onlyNotifyOnChange)
        {
            wrapper.onlyNotifyOnChange = value;
        }

        ~ScopedOnlyNotifyOnChange() { wrapper.onlyNotifyOnChange = previous; }

    private:
        ValueTreeWrapper& wrapper;
        const bool previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedOnlyNotifyOnChange)
    };

    // Reads a property the way setValue<T> compares it: float through double,
    // text in its text form; a missing property or an invalid tree gives
    // 0, false or empty text.
    template <typename T>
    static T readValue (const juce::ValueTree& tree, const juce::Identifier& id)
    {
        checkType<T>();
        const juce::var& stored = tree.getProperty (id);

        if constexpr (std::is_same_v<T, juce::String>)
            return stored.toString();
        else if constexpr (std::is_same_v<T, float>)
            return (float) (double) stored;
        else
            return (T) stored;
    }

protected:
    explicit ValueTreeWrapper (const juce::Identifier& type);

    // Listener hooks. Subclasses override valueTreePropertyChanged to compare
    // the id with theirs in turn and call the first match's callback.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;

    // Fills a newly created tree with every default and the children needed.
    virtual void initValueTree() = 0;

    // Checks or repairs a tree that was found rather than created.
    virtual void processValueTree();

    // Dispatch helpers: an empty callback is skipped; a value callback gets the
    // property read from `tree` in its argument type.
    template <typename T>
    static void dispatchValue (const std::function<void (T)>& callback,
                               const juce::ValueTree& tree, const juce::Identifier& id)
    {
        if (callback)
            callback (readValue<T> (tree, id));
    }

    static void dispatchTrigger (const std::function<void()>& callback)
    {
        if (callback)
            callback();
    }

    juce::ValueTree valueTree;

private:
    template <typename T>
    static constexpr void checkType()
    {
        static_assert (std::is_same_v<T, float> || std::is_same_v<T, double>
                           || std::is_same_v<T, int> || std::is_same_v<T, juce::int64>
                           || std::is_same_v<T, bool> || std::is_same_v<T, juce::String>,
                       "property values are float, double, int, int64, bool or juce::String");
    }

    template <typename T>
    void writeValue (juce::ValueTree& tree, const T& value, const juce::Identifier& id, bool notifySelf)
    {
        checkType<T>();

        if (! tree.isValid())
            return;

        const bool forceMessage = ! onlyNotifyOnChange;
        bool equal = false;

        if (forceMessage)
            equal = (readValue<T> (tree, id) == value);

        juce::var newValue;
        if constexpr (std::is_same_v<T, float>)
            newValue = (double) value;
        else
            newValue = value;

        if (notifySelf)
            tree.setProperty (id, newValue, nullptr);
        else
            tree.setPropertyExcludingListener (this, id, newValue, nullptr);

        if (forceMessage && equal)
            tree.sendPropertyChangeMessage (id);
    }

    const juce::Identifier treeType;
    bool onlyNotifyOnChange = true;

    JUCE_DECLARE_NON_COPYABLE (ValueTreeWrapper)
};
