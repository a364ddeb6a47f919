#include "directories/directories.h"

#include "core/datamodule.h"
#include "directories/contractors.h"
#include "directories/departments.h"
#include "directories/nomenclature_kinds.h"
#include "directories/operation_types.h"
#include "directories/positions.h"
#include "directories/roles.h"
#include "directories/staff.h"
#include "ui/context.h"

namespace directories {

void registerWindows(AppContext &ctx, MenuHost &menu)
{
    TDataModule6 &dm = *ctx.dm;
    QWidget *main = ctx.main;
    auto *staff = new TForm5(ctx, main);
    auto *operationTypes = new TForm8(ctx, main);
    auto *contractors = new TForm34(ctx, main);
    auto *positions = new TForm26(ctx, main);
    auto *kinds = new TForm28(ctx, main);
    auto *departments = new TForm30(ctx, main);
    auto *roles = new TForm32(ctx, main);
    auto *admin = new TForm35(ctx, main);
    for (Form *w : std::initializer_list<Form *>{staff, staff->Form2, operationTypes, operationTypes->Form9,
                                                contractors->Form14, positions, positions->Form27, kinds,
                                                kinds->Form29, departments, departments->Form31, roles,
                                                contractors, admin, roles->Form58, admin->Form58})
        ctx.registry.addWindow(w);

    menu.bindWindow(QStringLiteral("Справочники/Подразделения"), departments, {&dm.department});
    menu.bindWindow(QStringLiteral("Справочники/Персонал"), staff, {&dm.workers}, [staff] { staff->Tag = 0; });
    menu.bindWindow(QStringLiteral("Справочники/Должности"), positions, {&dm.staffpos});
    menu.bindWindow(QStringLiteral("Справочники/Роли"), roles, {&dm.role});
    menu.bindWindow(QStringLiteral("Справочники/Контрагенты"), contractors, {&dm.jur_person},
                    [contractors] { contractors->manageRows(); });
    menu.bindWindow(QStringLiteral("Справочники/Вид номенклатуры"), kinds, {&dm.nomenclature});
    menu.bindWindow(QStringLiteral("Справочники/Операции"), operationTypes, {&dm.operation_type},
                    [operationTypes] { operationTypes->manageRows(); });
    menu.bindWindow(QStringLiteral("Справочники/Администрарование"), admin, {&dm.role}, [admin] { admin->manageRows(); });

    ctx.registry.addPicker(QString::fromLatin1(pickers::Contractor), contractors);
    ctx.registry.addPicker(QString::fromLatin1(pickers::Person), staff);
    ctx.registry.addPicker(QString::fromLatin1(pickers::OperationType), operationTypes);
}

}  // namespace directories
