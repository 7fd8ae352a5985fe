#pragma once

#include <QString>

#include <functional>

namespace quarnel {

// Cuts concatenated chunks of text into lines at CR LF, a lone LF and a lone
// CR. A CR LF pair split across two chunks is one line end; a partial last
// line waits for more text; consecutive line ends give empty lines.
class LineSplitter {
public:
    // Feeds one chunk; calls `onLine` for every completed line, in order.
    void feed(QStringView chunk, const std::function<void(const QString&)>& onLine);

    // Text of the unfinished last line.
    const QString& pending() const { return pending_; }

private:
    QString pending_;
    bool afterCR_ = false;  // the last chunk ended in CR: a leading LF is part of that line end
};

}  // namespace quarnel
