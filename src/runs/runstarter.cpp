#include "runstarter.h"

#include "engine/mergeworker.h"
#include "engine/runtexts.h"
#include "engine/worker.h"
#include "inputlist/filelistmodel.h"
#include "inputlist/leadingnumber.h"
#include "options/popuplists.h"
#include "runs/optiontext.h"

#include <cmath>

namespace sorrelin {

RunOptions captureoptions(const OptionSet &options)
{
    RunOptions o;
    o.pauthor = options.pdfauthor.trimmed();
    o.psubject = options.pdfsubject.trimmed();
    o.ptitle = options.pdftitle.trimmed();
    o.mdotsperinch = options.dotsperinch.trimmed();
    o.mresolution = positivewholenumber(o.mdotsperinch);
    o.metitle = QString::fromLatin1(kProductName);
    o.ppquality = int(std::trunc(leadingnumber(selectedRowText(options, &OptionSet::picturequality))));
    o.mpagesize = namedpagesize(selectedRowText(options, &OptionSet::pagesize));
    o.mresizeby = resizemode(selectedRowText(options, &OptionSet::resizeby));
    o.mresizeto = leadingnumber(selectedRowText(options, &OptionSet::resizeto));
    o.imageformat = outputformat(selectedRowText(options, &OptionSet::fileformat));
    o.mallowcopy = options.allowcopy;
    o.mallowprinting = options.allowprint;
    o.mpdffullpassword = options.pdffullpassword.trimmed();
    o.mpdfpassword = options.pdfpassword.trimmed();
    o.mpdfcompressionlevel = compressionlevel(selectedRowText(options, &OptionSet::pdfcompressionlevel));
    o.mpdfversionnumber = pdfversioncode(selectedRowText(options, &OptionSet::pdfversionnumber));
    return o;
}

StartResult processall(RunController &run, OptionSet &options, const FileListModel &list)
{
    if (run.threadsalive())
        return StartResult::PreviousRunStillFinishing;

    for (QString *field : {&options.pdfauthor, &options.pdfsubject, &options.pdftitle})
        if (field->trimmed().isEmpty())
            *field = QStringLiteral(" ");

    RunOptions captured = captureoptions(options);
    RunDisplay &display = run.display();
    display.bar1Value = 0;
    display.bar2Value = 0;
    if (!sametext(options.singlepdfname.right(4), u".PDF"))
        options.singlepdfname += QStringLiteral(".pdf");

    run.setjobtable(populatelist(list));
    const JobTable table = run.filelist();
    const qint64 n = run.lrowcount();
    display.timerEnabled = true;

    const bool merge = captured.imageformat == OutputFormat::Pdf && options.mergealltosinglepdf;
    if (merge) {
        display.wheelVisible = true;
        captured.tfilename = outputfolder(options.savein, list.cell(0, FileListModel::FolderColumn));
        captured.newfilename = options.singlepdfname;
        display.bar1Maximum = qMax<qint64>(n + 1, 1);
        // The running flag goes up before any thread exists, so a second Start cannot slip in.
        run.state().beginrun(false);
        MergeWorkerArgs args{&run.state(), table, captured};
        run.launch({[args] { processmergeall(args); }});
        return StartResult::Started;
    }

    captured.msavein = options.savein;
    auto pageFolders = std::make_shared<PageFolders>();
    SplitWorkerArgs first{&run.state(), table, captured, true, 0, n > 0 ? n / 2 : n, pageFolders};
    display.bar1Maximum = first.lastRow - first.firstRow + 1;
    if (n > 0) {
        SplitWorkerArgs second{&run.state(), table, captured, false, first.lastRow + 1, n, pageFolders};
        display.bar2Maximum = second.lastRow - second.firstRow + 1;
        run.state().beginrun(true);
        run.launch({[first] { processsingle(first); }, [second] { processsingle(second); }});
    } else {
        run.state().beginrun(false);
        run.launch({[first] { processsingle(first); }});
    }
    return StartResult::Started;
}

} // namespace sorrelin
