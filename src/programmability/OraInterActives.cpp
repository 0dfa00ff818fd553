#include "programmability/OraInterActives.h"

#include "db/Errors.h"
#include "shell/Context.h"
#include "shell/Progress.h"

namespace kestrel {

std::string InterActiveLookupQuery(const std::string& kljuc, const std::string& poz) {
  return "select T.acKey,T.anNo,T.acView,T.acSetOf,T.acDescr,T.acSQLExp,T.acSQLExport2,T.RowID "
         "from tRX_SQLIStep T where T.acKey='" +
         kljuc + "'" + "and T.anNo=" + poz;
}

namespace {
void Copy(VirtualTable& from, const char* source, OraQuery& to, const char* target) {
  to.FieldByName(target).SetAsVariant(from.FieldByName(source).AsVariant());
}
}  // namespace

void OraInterActivesStep(Context& ctx) {
  Form& f = ctx.form;
  StatusBar& sb = ctx.sb;
  VirtualTable& vt = ctx.vtMetaData;
  OraQuery& q = ctx.orasqQuery;
  ctx.FLog.StepStart("ORA InterActives");
  ShowStepStatus(ctx, f.cbMigrateProgramSQLis, PanelVis::Shown, PanelVis::Shown, PanelVis::Hidden);

  ctx.OpenSnapshot(kSqlInterActivesSnapshot, "Kljuc;Poz");
  ctx.orasORA.StartTransaction();

  int counter = 0;
  sb.pb.Reset(0, vt.RecordCount());
  while (!vt.Eof()) {
    const std::string kljuc = vt.FieldByName("Kljuc").AsString();
    const std::string poz = vt.FieldByName("Poz").AsString();
    sb.PanelObject = kljuc;
    sb.PanelCount = poz;
    ctx.ui.Repaint(UiPart::StatusBar);

    if (!vt.FieldByName("acORAExp").AsString().empty() ||
        !vt.FieldByName("acORAExport2").AsString().empty()) {
      q.SetSQL(InterActiveLookupQuery(kljuc, poz));
      q.Open();
      if (q.RecordCount() == 1) {
        q.Edit();
      } else {
        q.Insert();
        Copy(vt, "Kljuc", q, "acKey");
        Copy(vt, "Poz", q, "anNo");
        Copy(vt, "Pregled", q, "acView");
        Copy(vt, "Vrsta", q, "acSetOf");
        Copy(vt, "Opis", q, "acDescr");
      }
      Copy(vt, "acORAExp", q, "acSQLExp");
      Copy(vt, "acORAExport2", q, "acSQLExport2");
      try {
        q.Post();
      } catch (const EAbort&) {
        // The post-error event has logged the row already.
        q.Cancel();
      }
    }

    ++counter;
    if (counter % 10 == 0) ShowCountProgress(ctx, counter);
    PumpWhenDue(ctx);
    vt.Next();
  }
  q.Close();
  ctx.CloseSnapshot();

  ctx.CommitIfInTransaction();
  sb.pb.Position = sb.pb.Max;
  ctx.ui.Repaint(UiPart::Pb);
  ctx.ui.PumpMessages();
  sb.Visible = false;

  f.cbMigrateProgramSQLiDone.SetChecked(true);
  ctx.FLog.StepFinish("ORA InterActives");
}

}  // namespace kestrel
