#pragma once
// ZDImportStatus: the progress of the import that is running, shared by every
// import filter. The filter names the file (beginOpeningFilename), says how
// much work there is and how far it got, and may show a message for the step
// it is in; done() ends the import. Whoever shows progress observes
// ImportStatusDidChangeNotification (object: the status) and reads the
// state back. Used on the main thread.

#include <string>

// Posted when an import begins or ends, when its message changes and when its
// progress moves by at least a hundredth of the total.
inline constexpr const char* ImportStatusDidChangeNotification = "ZDImportStatusDidChange";

class ZDImportStatus {
public:
    ZDImportStatus();
    ZDImportStatus(const ZDImportStatus&) = delete;
    ZDImportStatus& operator=(const ZDImportStatus&) = delete;

    // The one status of the process.
    static ZDImportStatus& sharedStatus();

    // Starts reporting for the file at path: no work counted yet, no message.
    // A second call during an import names the new file and starts over.
    void beginOpeningFilename(const std::string& path);
    // The amount of work of the whole import (0 or less: not known).
    void setTotalWork(double total);
    // The work done so far, kept between 0 and the total when that is known.
    void setWork(double work);
    void incrementWork();
    void setMessage(std::string message);
    // Ends the import; the file name and numbers stay readable until the next begins.
    void done();
    // Asks the running import to stop (the user chose Cancel): filters look
    // at isCancelled between their steps and end with the user-cancelled
    // error, and an import that ends after the request counts as cancelled.
    // It holds until the next import begins (a filter that starts another
    // file inside its own import keeps it).
    void cancel();
    bool isCancelled() const { return cancelled_; }

    bool isImporting() const { return importing_; }
    const std::string& filename() const { return filename_; }
    // The last part of the path, as a user sees the file named.
    std::string displayName() const;
    double totalWork() const { return total_; }
    double work() const { return work_; }
    // Between 0 and 1; negative while the total is not known.
    double fractionDone() const;
    const std::string& message() const { return message_; }

private:
    void post();
    void postIfProgressed();

    bool importing_ = false;
    bool cancelled_ = false;
    std::string filename_;
    std::string message_;
    double total_ = 0;
    double work_ = 0;
    double postedFraction_ = -1;
};
