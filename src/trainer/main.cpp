// The classifier program: loads a recording and compares classifiers on it.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "platform/os/folders.h"
#include "platform/os/programinfo.h"
#include "toolkit/programmain.h"
#include "trainer/classifycsp.h"
#include "trainer/dataloader.h"
#include "trainer/erpforms/classifyerp.h"

int main(int argc, char** argv) {
  // Information options are answered before QApplication exists, so they need no display; a
  // negative value lets the start go on.
  if (const int answered = platform::AnswerInfoOptions(argc, argv); answered >= 0) return answered;
  QApplication app(argc, argv);
  // The files named, not what Qt took ("-style fusion").
  const std::vector<std::string> files = platform::CommandLineFiles(argc, argv);
  QApplication::setApplicationName("BCI Classifier");
  RegisterCspForm();
  try {
    // The factory is handed over before the loader is built, so it is in place when the named
    // files are opened further down.
    TFormDataLoader::SetErpFormFactory([](QWidget* owner, UserType* user, FileInfo* recording) -> QDialog* {
      return new TFormClassifyErp(owner, user, recording);
    });
    toolkit::RememberNamedFolder<TFormDataLoader>(files);
    TFormDataLoader form;
    form.show();
    toolkit::OpenOnceShown(form, files);
    return app.exec() < 0 ? 0 : 0;
  } catch (const std::exception& e) {
    // The form lives inside the try block, so it is already destroyed when this message appears.
    QMessageBox::critical(nullptr, "BCI Classifier", QString::fromLocal8Bit(e.what()));
  } catch (...) {
    QMessageBox::critical(nullptr, "BCI Classifier", QString());
  }
  return 0;
}
