/*
 * Gives ShutdownModelRenderer an empty body, so ending the scene module deletes no model renderer
 * objects.
 */
namespace Kit {
void ShutdownModelRenderer() {}
}
