// Keeps the services library non-empty while it grows.
namespace lumetra { void servicesLibraryAnchor() {} }
