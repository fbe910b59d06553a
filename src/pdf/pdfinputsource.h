#pragma once

// Qt-free: qf links this too.
#include <qpdf/InputSource.hh>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QPDF;

namespace sorrelin {

// A PDF file read through positioned reads and a block cache. qpdf's own file source goes
// through stdio, which seeks before nearly every read: thousands of system calls to open a
// file of fifty pages. What is cached is not read again, so this is for a file opened briefly
// (a check of a file just written, qf's input), not for a document held open while its file
// may change. No mapping: a file cut short while it is read fails the read, not the process.
class PdfInputSource : public InputSource
{
public:
    // Opens `path` for reading; throws std::runtime_error when it cannot.
    explicit PdfInputSource(const std::string &path);
    ~PdfInputSource() override;
    PdfInputSource(const PdfInputSource &) = delete;
    PdfInputSource &operator=(const PdfInputSource &) = delete;

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const &getName() const override;
    qpdf_offset_t tell() override;
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override;
    size_t read(char *buffer, size_t length) override;
    void unreadCh(char ch) override;

private:
    // The cached block holding `offset` (< m_size); false at a read failure.
    bool load(qpdf_offset_t offset);

    std::string m_name;
    int m_fd = -1;
    qpdf_offset_t m_size = 0;
    qpdf_offset_t m_position = 0;
    std::vector<char> m_block;
    qpdf_offset_t m_blockStart = 0;
    size_t m_blockLength = 0;
};

// QPDF::processFile through a PdfInputSource.
void processpdffile(QPDF &pdf, const std::string &path, const char *password = nullptr);

} // namespace sorrelin
