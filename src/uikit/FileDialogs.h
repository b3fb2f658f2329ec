// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

class QAccessibleEvent;

// Builds Qt's file dialogs. While one is built, the current item of its side
// bar moves in a list that is not shown yet, and Qt tells a screen reader so
// as a focus: the user would hear an empty, unnamed item before each dialog.
namespace FileDialogs {

// While it lives, the focus events of widgets that are not shown are dropped
// and every other accessibility event goes on as before.
class HiddenFocusFilter {
public:
    HiddenFocusFilter();
    ~HiddenFocusFilter();
    HiddenFocusFilter(const HiddenFocusFilter&) = delete;
    HiddenFocusFilter& operator=(const HiddenFocusFilter&) = delete;

private:
    void (*m_previous)(QAccessibleEvent*);
};

// A new dialog of that class (QFileDialog or one derived from it).
template <typename Dialog, typename... Arguments>
Dialog* make(Arguments&&... arguments)
{
    const HiddenFocusFilter filter;
    return new Dialog(std::forward<Arguments>(arguments)...);
}

} // namespace FileDialogs
