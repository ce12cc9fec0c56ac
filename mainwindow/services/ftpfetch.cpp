/*
 * Downloads one file over FTP into a local file through a libcurl easy handle. FetchFtpFile opens
 * the local file, sets the options and blocks in curl_easy_perform, which calls back into
 * WriteToFile for each block of data and into Progress to ask about cancelling. Handle and file
 * are both closed before the result is judged, and a failure after the file was opened removes it.
 */
#include "mainwindow/services/ftpfetch.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <mutex>

namespace {

void GlobalInit() {
    static std::once_flag once;
    // Downloads may start on several worker threads at once; libcurl's global set-up has to run
    // once, before the first handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    // fwrite counts items, libcurl expects bytes. A smaller number than it delivered, as on a full
    // disk, makes it end the transfer with an error.
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* flag = static_cast<const std::atomic<bool>*>(cancel);
    // Any value but 0 makes libcurl abort with CURLE_ABORTED_BY_CALLBACK; without a flag the
    // transfer can't be cancelled.
    return flag && flag->load() ? 1 : 0;
}

// Characters that would change the meaning of the URL's path are percent-encoded.
std::string EncodePath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            // A blank becomes "%20" and a "%" becomes "%25"; the unsigned character keeps bytes
            // above 127 at two hex digits, which with the end mark fill buf.
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace

Status FetchFtpFile(const FtpRequest& request, const std::string& localPath, const FtpLimits& limits,
                    const std::atomic<bool>* cancel) {
    GlobalInit();
    const std::string& temp = localPath;
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return Status::Error("Error: unable to create " + localPath);

    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fclose(file);
        std::remove(temp.c_str());
        return Status::Error("Error: unable to start the FTP client");
    }
    std::string remote = request.remotePath;
    if (remote.empty() || remote[0] != '/') remote = "/" + remote;
    const std::string url =
        "ftp://" + request.host + ":" + std::to_string(request.port) + EncodePath(remote);
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.login.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    // Keeps libcurl from using signals for its time-outs, which is not sound in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    // Progress is called only when this is switched off, so cancelling depends on it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // Buffered data may reach the disk only now, so a failed close counts as a failed download.
    const bool closed = std::fclose(file) == 0;

    if (code != CURLE_OK || !closed) {
        std::remove(temp.c_str());
        if (code == CURLE_ABORTED_BY_CALLBACK) return Status::Error("Error: FTP download cancelled");
        const std::string why = errorText[0] ? errorText : curl_easy_strerror(code);
        if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
            code == CURLE_OPERATION_TIMEDOUT || code == CURLE_LOGIN_DENIED)
            return Status::Error("Error: unable to connect to host " + request.host + ": " + why);
        return Status::Error("Error: FTP download of " + request.remotePath + " failed: " + why);
    }
    return Status::Ok();
}
