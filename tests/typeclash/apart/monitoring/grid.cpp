#include <functional>
namespace {
struct Local {};
}
namespace monitoring {
struct GridFillOptions {
    std::function<bool()> keep;
};
}  // namespace monitoring
namespace mon2 {
namespace {
struct Local {};
}
}  // namespace mon2
void F() {
    struct Local {};  // a function's own type
}
