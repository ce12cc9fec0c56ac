#include <functional>
namespace {
struct Local {};  // no linkage: no clash
}
class Later;  // a declaration defines nothing
struct GridFillOptions final : Base {
    std::function<bool()> keep;
};
