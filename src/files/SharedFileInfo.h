// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/ExtendedFileInfo.h"

#include <memory>

// One item's information, held once and shared by every copy of its record.
// The records are copied whole for every pass over the list; copying this
// counts up one count of the item's own, where copying the information would
// count up a dozen texts that all items of a folder share, on every core at once.
// Changed through `edit`, which first makes the holder's own copy if it shares one.
class SharedFileInfo {
public:
    SharedFileInfo() = default;
    SharedFileInfo(ExtendedFileInfo info)
        : m_info(std::make_shared<ExtendedFileInfo>(std::move(info)))
    {
    }

    const ExtendedFileInfo& operator*() const { return m_info ? *m_info : empty(); }
    const ExtendedFileInfo* operator->() const { return &**this; }

    ExtendedFileInfo& edit()
    {
        if (!m_info)
            m_info = std::make_shared<ExtendedFileInfo>();
        else if (m_info.use_count() > 1)
            m_info = std::make_shared<ExtendedFileInfo>(*m_info);
        return *m_info;
    }

    bool operator==(const SharedFileInfo& other) const { return m_info == other.m_info || **this == *other; }

private:
    static const ExtendedFileInfo& empty()
    {
        static const ExtendedFileInfo none;
        return none;
    }

    std::shared_ptr<ExtendedFileInfo> m_info;
};
