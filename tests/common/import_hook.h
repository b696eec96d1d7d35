// Redirecting one system function this test program imports, so a test can
// count the calls the program makes and choose the answers they get.
#pragma once

namespace testing_support {

// While this lives, every call this program's own code makes to the imported
// function `name` goes to `replacement`. Ready() is false when the program
// imports no function of that name.
class ImportHook {
 public:
  ImportHook(const char* name, void* replacement);
  ~ImportHook();
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;
  bool Ready() const { return slot_ != nullptr; }
  // The function the import named before: for a replacement that passes on.
  void* Original() const { return original_; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

}  // namespace testing_support
