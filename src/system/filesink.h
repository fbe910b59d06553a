#pragma once

#include <qpdf/Pipeline.hh>

#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace sorrelin {

// The end of a qpdf pipeline that writes to a file descriptor through a buffer: qpdf hands
// over every token apart, and a system call each made small objects cost more than the data.
// It never throws: qpdf calls it from its pipeline clean-up too, where an exception ends the
// process. The first failure (a full disk, a failing device) is kept and everything after it
// dropped; the writer asks error() once qpdf is done.
class FileSink : public Pipeline
{
public:
    explicit FileSink(int fd);
    void write(unsigned char const *data, size_t len) override;
    void finish() override;
    // The errno of the first failed write; 0 when every write went through.
    int error() const { return m_error; }

    // Tests put a failing device under the real write path: every write of every sink and of
    // writefully() goes through `call` (write(2)'s signature) instead; nullptr restores write(2).
    using WriteCall = ssize_t (*)(int fd, const void *data, size_t length);
    static void setwritecallfortests(WriteCall call);

private:
    void flush();
    void writeall(unsigned char const *data, size_t len);

    int m_fd;
    int m_error = 0;
    std::vector<unsigned char> m_buffer;
};

// Writes all `length` bytes to `fd`, again after a short write or an interruption: 0, or the
// errno of the failure (EIO for a write that took nothing).
int writefully(int fd, const void *data, size_t length);

} // namespace sorrelin
