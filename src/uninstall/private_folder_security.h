// The access list of the self-removal script's folder. Windows code.
#pragma once

#include <windows.h>

#include "support/handles.h"
#include "support/system.h"

// Who may touch the script's folder and what it holds: the owner the
// program's token gives new objects (the Administrators group when it runs
// elevated, the user otherwise), the system and the administrators, in full;
// the user's other processes, which run without the elevation, may read
// only. Nothing is inherited from the temporary folder, where those
// processes may do anything.
class PrivateFolderSecurity {
 public:
  PrivateFolderSecurity() {
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = nullptr;
    attributes_.bInheritHandle = FALSE;
  }
  PrivateFolderSecurity(const PrivateFolderSecurity&) = delete;
  PrivateFolderSecurity& operator=(const PrivateFolderSecurity&) = delete;

  // False when the token or the list cannot be read or made; then the
  // folder is not to be made.
  bool Build() {
    KernelHandle token;  // closed on every way out
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
    DWORD got = 0;
    if (!GetTokenInformation(token.Get(), TokenOwner, owner_, sizeof(owner_), &got) ||
        !GetTokenInformation(token.Get(), TokenUser, user_, sizeof(user_), &got))
      return false;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                  system_.Receive()) ||
        !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                  0, 0, 0, 0, 0, 0, administrators_.Receive()))
      return false;
    const PSID owner = reinterpret_cast<TOKEN_OWNER*>(owner_)->Owner;
    const PSID user = reinterpret_cast<TOKEN_USER*>(user_)->User.Sid;
    if (!InitializeAcl(reinterpret_cast<PACL>(acl_), sizeof(acl_), ACL_REVISION) ||
        !Allow(owner, FILE_ALL_ACCESS) || !Allow(system_.Get(), FILE_ALL_ACCESS) ||
        !Allow(administrators_.Get(), FILE_ALL_ACCESS))
      return false;
    if (!EqualSid(user, owner) && !Allow(user, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE))
      return false;
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, reinterpret_cast<PACL>(acl_), FALSE))
      return false;
    // Windows 2000 on merges the parent's inheritable entries unless told
    // not to; NT 4, which lacks the call, never merges.
    typedef BOOL(WINAPI * SetControlFunction)(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL,
                                              SECURITY_DESCRIPTOR_CONTROL);
    const SetControlFunction setControl =
        SystemFunction<SetControlFunction>("advapi32", "SetSecurityDescriptorControl");
    if (setControl != nullptr &&
        !setControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
      return false;
    attributes_.lpSecurityDescriptor = &descriptor_;
    return true;
  }

  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  // AddAccessAllowedAceEx is missing before Windows 2000: the entry's
  // inheritance is set by hand, which every NT version reads.
  bool Allow(PSID sid, DWORD access) {
    const PACL acl = reinterpret_cast<PACL>(acl_);
    if (!AddAccessAllowedAce(acl, ACL_REVISION, access, sid)) return false;
    void* ace = nullptr;
    if (!GetAce(acl, acl->AceCount - 1, &ace)) return false;
    static_cast<ACE_HEADER*>(ace)->AceFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    return true;
  }

  // Token information holds a SID of at most 68 bytes after its header.
  unsigned char owner_[128];
  unsigned char user_[128];
  SidHandle system_;
  SidHandle administrators_;
  unsigned char acl_[512];
  SECURITY_DESCRIPTOR descriptor_;
  SECURITY_ATTRIBUTES attributes_;
};

