// libgit2's objects owned as std::unique_ptr, each freed by its own
// git_*_free, for the history's files.
#pragma once

#include <git2.h>

#include <memory>

namespace krn::git {

// Carries the libgit2 free function as a template argument, so a GitPtr holds only the pointer and
// needs no deleter object at run time.
template <typename T, void (*Free)(T*)>
struct GitFree {
  void operator()(T* p) const { Free(p); }
};
// A GitPtr<git_tree, git_tree_free> calls git_tree_free when it is destroyed or reset;
// std::unique_ptr skips the deleter for a null pointer.
template <typename T, void (*Free)(T*)>
using GitPtr = std::unique_ptr<T, GitFree<T, Free>>;

using Repository = GitPtr<git_repository, git_repository_free>;
using Remote = GitPtr<git_remote, git_remote_free>;
using CommitPtr = GitPtr<git_commit, git_commit_free>;
using Tree = GitPtr<git_tree, git_tree_free>;
using TreeEntry = GitPtr<git_tree_entry, git_tree_entry_free>;
using Blob = GitPtr<git_blob, git_blob_free>;
using Index = GitPtr<git_index, git_index_free>;
using Signature = GitPtr<git_signature, git_signature_free>;
using Revwalk = GitPtr<git_revwalk, git_revwalk_free>;
using Object = GitPtr<git_object, git_object_free>;
using Diff = GitPtr<git_diff, git_diff_free>;
using Reference = GitPtr<git_reference, git_reference_free>;

}  // namespace krn::git
